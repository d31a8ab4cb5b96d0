-- The same window as the QSL scene's room: 800 x 600, no vertical sync.
function love.conf(t)
  t.identity = "surfacebench"
  t.window.title = "surfaces"
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
