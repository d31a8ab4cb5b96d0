-- A small window; only graphics are needed.
function love.conf(t)
  t.identity = "resourcebench"
  t.window.title = "resources"
  t.window.width = 640
  t.window.height = 480
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
