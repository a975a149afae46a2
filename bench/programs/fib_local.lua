local function fib(k)
  local a, b
  if k < 2 then return k end
  a = fib(k - 1)
  b = fib(k - 2)
  return a + b
end
print(fib(26))
