-- The loads of ../resources.json with LÖVE: an N x N PNG made an image (then
-- released) and DejaVu Sans at the same pixel size made a font with
-- characters 32 to 127 drawn once (LÖVE renders glyphs on first use), LOADS
-- times; prints the loads per second, then quits.
--
--   love bench/resources/love [IMAGE_SIDE]

local LOADS = 40
-- 16 points at 96 dots per inch.
local FONT_PIXELS = 21

function love.load(args)
  local side = tonumber(args[1]) or 256
  local image = love.filesystem.newFileData("image_" .. side .. ".png")
  local font = love.filesystem.newFileData("font.ttf")
  local characters = {}
  for c = 32, 127 do characters[#characters + 1] = string.char(c) end
  local text = table.concat(characters)
  local started = love.timer.getTime()
  for _ = 1, LOADS do
    love.graphics.newImage(love.image.newImageData(image)):release()
    local f = love.graphics.newFont(font, FONT_PIXELS)
    love.graphics.print(text, f, 0, 0)
    f:release()
  end
  print(string.format("resources %d lps %.2f", side, LOADS / (love.timer.getTime() - started)))
  io.stdout:flush()
  love.event.quit()
end
