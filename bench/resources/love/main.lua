-- The loads of ../resources.json with LÖVE: milliseconds per image made from
-- the same 256 x 256 PNG (then released), and per font of DejaVu Sans at the
-- same pixel size with characters 32 to 127 rendered (LÖVE renders glyphs on
-- first use, so every character is measured once), then quits.
--
--   love bench/resources/love IMAGE_PATH FONT_PATH

local SPRITE_LOADS, FONT_LOADS = 200, 40
-- 16 points at 96 dots per inch.
local FONT_PIXELS = 21

function love.load(args)
  local image, font = args[1], args[2]
  local data = love.filesystem.newFileData(io.open(image, "rb"):read("*a"), "image.png")
  local t = love.timer.getTime()
  for _ = 1, SPRITE_LOADS do
    love.graphics.newImage(love.image.newImageData(data)):release()
  end
  print(string.format("sprite_add ms %.4f", (love.timer.getTime() - t) * 1000 / SPRITE_LOADS))
  local characters = {}
  for c = 32, 127 do characters[#characters + 1] = string.char(c) end
  local text = table.concat(characters)
  local fontData = love.filesystem.newFileData(io.open(font, "rb"):read("*a"), "font.ttf")
  t = love.timer.getTime()
  for _ = 1, FONT_LOADS do
    local f = love.graphics.newFont(fontData, FONT_PIXELS)
    f:getWidth(text)
    love.graphics.print(text, f, 0, 0)
    f:release()
  end
  print(string.format("font_add ms %.4f", (love.timer.getTime() - t) * 1000 / FONT_LOADS))
  io.stdout:flush()
  love.event.quit()
end
