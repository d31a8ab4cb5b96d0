-- A 10-million-iteration arithmetic loop, as BM_ArithmeticLoop.
local s = 0
for i = 0, 9999999 do
  s = s + (i * 3) % 7
end
assert(s == 30000000)
