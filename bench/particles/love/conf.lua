-- The same window as the QSL scene's room: 800 x 600, no vertical sync, so
-- that frames are not held back to the display.
function love.conf(t)
  t.identity = "particles"
  t.window.title = "particles"
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
