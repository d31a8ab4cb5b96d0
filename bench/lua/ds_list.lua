-- A sequence filled with 1,000,000 reals, read back by position and searched
-- by value from the front 100 times, as BM_DsListReals.
local l, n = {}, 0
for i = 0, 999999 do n = n + 1; l[n] = i * 0.5 end
local s = 0
for i = 0, 999999 do s = s + l[i + 1] end
for _ = 1, 100 do
  for j = 1, n do
    if l[j] == 499999.5 then s = s + (j - 1); break end
  end
end
assert(s == 249999750000 + 100 * 999999)
