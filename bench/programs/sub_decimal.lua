local function ttc(h, k, t)
  local rate = 1 + (5.5 + k * 7.25) / 100
  local v = math.floor(h * rate / 3 * 100 + 0.5 + 1e-7) / 100
  return t + v
end
local tot = 0
for i = 1, 300000 do tot = ttc(i, i % 3, tot) end
print(string.format("%.2f", tot))
