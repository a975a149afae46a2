local n = 0
local abs, max, min = math.abs, math.max, math.min
for i = 1, 10000000 do n = max(n - abs(i % 100 - 50), 0) + min(i, 3) end
