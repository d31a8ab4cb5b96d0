-- Filling and summing a 100,000-element array, as BM_ArrayFillAndSum.
local a = {}
for i = 0, 99999 do a[i] = i end
local s = 0
for i = 0, 99999 do s = s + a[i] end
assert(s == 4999950000)
