-- One text of N appends of "ab" (N from the first argument), as
-- BM_StringAppend/N, in Lua's idiom for building a text: the pieces in a
-- table, joined once by table.concat (bench/compare_lua_append.sh).
local n = tonumber((...)) or 2000000
local parts = {}
for i = 1, n do parts[i] = "ab" end
local s = table.concat(parts)
assert(#s == 2 * n)
