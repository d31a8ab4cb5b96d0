-- The scene of ../surfaces.json with Canvas objects: a 64 x 64 canvas and
-- a window-sized one, drawn into once; every frame the big one turned and
-- scaled about its corner, then SMALL_DRAWS copies of the small one on a
-- moving grid.  Prints the frames per second over MEASURED_FRAMES frames
-- after WARMUP_FRAMES frames, then quits.
--
--   love bench/surfaces/love [SMALL_DRAWS]

local WARMUP_FRAMES, MEASURED_FRAMES = 20, 100
local count = 1000
local small, big
local frames, started = 0, 0

local function rgb(r, g, b) return r / 255, g / 255, b / 255 end

function love.load(args)
  count = tonumber(args[1]) or count
  love.graphics.setBackgroundColor(rgb(0x20, 0x20, 0x40))
  small = love.graphics.newCanvas(64, 64)
  love.graphics.setCanvas(small)
  love.graphics.clear(rgb(0x80, 0, 0))
  love.graphics.setColor(rgb(255, 255, 0))
  love.graphics.circle("fill", 32, 32, 24)
  love.graphics.setCanvas()
  big = love.graphics.newCanvas(800, 600)
  love.graphics.setCanvas(big)
  love.graphics.clear(rgb(0, 0, 0x80))
  love.graphics.setColor(rgb(0, 0x80, 0x80))
  love.graphics.rectangle("fill", 100, 100, 600, 400)
  love.graphics.setCanvas()
  love.graphics.setColor(1, 1, 1)
end

function love.update()
  frames = frames + 1
  if frames == WARMUP_FRAMES then started = love.timer.getTime() end
  if frames == WARMUP_FRAMES + MEASURED_FRAMES then
    local fps = MEASURED_FRAMES / (love.timer.getTime() - started)
    print(string.format("surfaces %d fps %.2f", count, fps))
    io.stdout:flush()
    love.event.quit()
  end
end

-- LÖVE's loop without its sleep, as every scene here runs it.
require("love_run")

function love.draw()
  -- Degrees counter-clockwise in the runtime, radians clockwise here.
  love.graphics.draw(big, 400, 300, -math.rad(frames), 0.75, 0.75)
  local draw = love.graphics.draw
  for i = 0, count - 1 do
    draw(small, (i * 37 + frames) % 736, (i * 53) % 536)
  end
end
