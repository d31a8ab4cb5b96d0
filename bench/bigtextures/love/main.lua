function love.load(args)
  local count = tonumber(args[1]) or 0
  images = {}
  for i = 0, count - 1 do images[#images + 1] = love.graphics.newImage("page" .. i .. ".png") end
end
function love.update() love.event.quit() end
function love.draw() end
