-- Building 2000 strings of 100 pieces, as BM_StringBuilding.
local n = 0
for j = 0, 1999 do
  local s = ""
  for i = 0, 99 do s = s .. "ab" end
  if s == "" then n = n - 1 else n = n + 1 end
end
assert(n == 2000)
