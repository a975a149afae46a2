local ar = {}
for k = 0, 99 do ar[k] = 0 end
local t = 0
for i = 1, 2000000 do
  local j = (i * 7) % 100
  ar[j] = ar[99 - j] + i % 13
  t = t + ar[j] % 3
end
print(t, ar[0], ar[49])
