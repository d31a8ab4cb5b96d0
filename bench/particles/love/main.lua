-- The particle scene of ../particles.json in one ParticleSystem: a stream
-- over the whole window that keeps PARTICLES particles alive, each living
-- LIFE steps (a fixed 1/60 s a frame, so a step is a frame as in the
-- runtime), moving 1 to 3 pixels a step in any direction, fading from
-- orange to red and from opaque to clear; each drawn as an 8 x 8 disk (a
-- 64 x 64 disk image at size 0.125).  Prints the frames per second over
-- MEASURED_FRAMES frames after WARMUP_FRAMES frames, then quits.
--
--   love bench/particles/love PARTICLES

local WARMUP_FRAMES, MEASURED_FRAMES = 80, 100
local LIFE, STEP = 60, 1 / 60

local count = 10000
local system
local frames, started = 0, 0

local function disk()
  local data = love.image.newImageData(64, 64)
  data:mapPixel(function(x, y)
    local dx, dy = x + 0.5 - 32, y + 0.5 - 32
    local a = math.max(0, math.min(1, (30.4 - math.sqrt(dx * dx + dy * dy)) + 0.5))
    return 1, 1, 1, a
  end)
  return love.graphics.newImage(data)
end

function love.load(args)
  count = tonumber(args[1]) or count
  love.graphics.setBackgroundColor(0x20 / 255, 0x20 / 255, 0x40 / 255)
  system = love.graphics.newParticleSystem(disk(), count + count / LIFE)
  -- A particle here sees one update more than in the runtime before it is
  -- removed: LIFE - 1 steps keep the same PARTICLES alive (LIFE steps kept
  -- 1.7% more, 50,832 for 50,000).
  system:setParticleLifetime((LIFE - 1) * STEP)
  system:setEmissionRate(count / LIFE / STEP)
  system:setEmissionArea("uniform", 400, 300)
  system:setPosition(400, 300)
  system:setSpeed(1 / STEP, 3 / STEP)
  system:setSpread(2 * math.pi)
  system:setSizes(0.125)
  system:setColors(1, 160 / 255, 64 / 255, 1, 1, 0, 0, 0)
  system:start()
end

function love.update()
  system:update(STEP)
  frames = frames + 1
  if frames == WARMUP_FRAMES then started = love.timer.getTime() end
  if frames == WARMUP_FRAMES + MEASURED_FRAMES then
    local fps = MEASURED_FRAMES / (love.timer.getTime() - started)
    print(string.format("particles %d fps %.2f", system:getCount(), fps))
    io.stdout:flush()
    love.event.quit()
  end
end

-- LÖVE's loop without its sleep, as every scene here runs it.
require("love_run")

function love.draw()
  love.graphics.draw(system)
end
