-- A table filled and read with 1,000,000 string keys, as BM_DsMapStringKeys.
local m = {}
for i = 0, 999999 do m["k" .. i] = i end
local s = 0
for i = 0, 999999 do s = s + m["k" .. i] end
m = nil
assert(s == 499999500000)
