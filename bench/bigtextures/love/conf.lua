function love.conf(t)
  t.window.width = 320
  t.window.height = 240
  t.window.vsync = 0
end
