-- Recursive fib(25), as BM_Fib25 in vm_bench.cpp.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
assert(fib(25) == 75025)
