-- The scene of ../make_scene.py in love.physics: BOXES boxes of 16 x 16
-- pixels (32 pixels a metre, density 1, friction 0.5) fall in rows of 40
-- onto a static floor, with a callback for every contact the solver handled
-- (the runtime raises a collision event on both instances of each), and are
-- drawn as rotated sprites every frame.  Steps of 1/60 s with 10 velocity
-- and 10 position iterations, no sleeping (the runtime's bodies never get
-- to sleep within the run, see make_scene.py).  Prints the steps per second
-- over MEASURED_STEPS steps after WARMUP_STEPS steps, then quits.
--
--   love bench/physics/love BOXES    (box.png is looked for beside main.lua)

local WARMUP_STEPS, MEASURED_STEPS = 20, 100
local METRE = 32

local boxes, count = {}, 1000
local world, image
local steps, started = 0, 0

local function postSolve(a, b)
  local ua, ub = a:getUserData(), b:getUserData()
  if ua then ua.hits = ua.hits + 1 end
  if ub then ub.hits = ub.hits + 1 end
end

function love.load(args)
  count = tonumber(args[1]) or count
  image = love.graphics.newImage("box.png")
  love.graphics.setBackgroundColor(0x20 / 255, 0x20 / 255, 0x40 / 255)
  love.physics.setMeter(METRE)
  world = love.physics.newWorld(0, 10 * METRE, false)
  world:setCallbacks(nil, nil, nil, postSolve)
  local floor = love.physics.newBody(world, 400, 590, "static")
  love.physics.newFixture(floor, love.physics.newRectangleShape(800, 20), 0):setFriction(0.5)
  local shape = love.physics.newRectangleShape(16, 16)
  for i = 0, count - 1 do
    local body = love.physics.newBody(world, 40 + (i % 40) * 18, 560 - math.floor(i / 40) * 18, "dynamic")
    local fixture = love.physics.newFixture(body, shape, 1)
    fixture:setFriction(0.5)
    local box = { body = body, hits = 0 }
    fixture:setUserData(box)
    boxes[#boxes + 1] = box
  end
end

function love.update()
  world:update(1 / 60, 10, 10)
  steps = steps + 1
  if steps == WARMUP_STEPS then started = love.timer.getTime() end
  if steps == WARMUP_STEPS + MEASURED_STEPS then
    local sps = MEASURED_STEPS / (love.timer.getTime() - started)
    print(string.format("physics %d sps %.2f", count, sps))
    io.stdout:flush()
    love.event.quit()
  end
end

-- LÖVE's loop without its sleep, as every scene here runs it.
require("love_run")

function love.draw()
  local draw = love.graphics.draw
  for i = 1, count do
    local body = boxes[i].body
    draw(image, body:getX(), body:getY(), body:getAngle(), 1, 1, 8, 8)
  end
end
