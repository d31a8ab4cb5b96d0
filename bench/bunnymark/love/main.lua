-- The bunnymark scene of ../bunnymark.json: BUNNIES sprites that move,
-- fall, bounce off the sides and the floor, and are drawn one by one every
-- frame.  Prints the frames per second over MEASURED_FRAMES frames after
-- WARMUP_FRAMES frames, then quits.
--
--   love bench/bunnymark/love BUNNIES    (bunny.png is looked for beside main.lua)

local WARMUP_FRAMES, MEASURED_FRAMES = 20, 100
local GRAVITY = 0.5
local MAX_X, MAX_Y = 774, 563

local bunnies, count = {}, 1000
local image
local frames, started = 0, 0

function love.load(args)
  count = tonumber(args[1]) or count
  image = love.graphics.newImage("bunny.png")
  love.graphics.setBackgroundColor(0x20 / 255, 0x20 / 255, 0x40 / 255)
  for i = 1, count do
    bunnies[i] = { x = love.math.random() * MAX_X, y = love.math.random() * MAX_Y,
                   vx = love.math.random() * 10, vy = love.math.random() * 10 - 5 }
  end
end

function love.update()
  -- The same order as the runtime's step: the bounce checks (the step
  -- event), then gravity and the move (the motion stage).
  for i = 1, count do
    local b = bunnies[i]
    if b.x > MAX_X then b.vx = -b.vx; b.x = MAX_X
    elseif b.x < 0 then b.vx = -b.vx; b.x = 0 end
    if b.y > MAX_Y then
      b.vy = b.vy * -0.85
      b.y = MAX_Y
      if love.math.random() > 0.5 then b.vy = b.vy - love.math.random() * 6 end
    elseif b.y < 0 then b.vy = 0; b.y = 0 end
    b.vy = b.vy + GRAVITY
    b.x = b.x + b.vx
    b.y = b.y + b.vy
  end

  frames = frames + 1
  if frames == WARMUP_FRAMES then started = love.timer.getTime() end
  if frames == WARMUP_FRAMES + MEASURED_FRAMES then
    local fps = MEASURED_FRAMES / (love.timer.getTime() - started)
    print(string.format("bunnymark %d fps %.2f", count, fps))
    io.stdout:flush()
    love.event.quit()
  end
end

-- LÖVE's loop without its sleep, as every scene here runs it.
require("love_run")

function love.draw()
  local draw = love.graphics.draw
  for i = 1, count do
    local b = bunnies[i]
    draw(image, b.x, b.y)
  end
end
