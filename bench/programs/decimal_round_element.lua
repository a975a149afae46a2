local function round(x, n) local m = 10 ^ n return math.floor(x * m + 0.5) / m end
local d = {[0] = 0, 0, 0, 0, 0, 0, 0, 0}
for i = 1, 1000000 do local k = i % 7; d[k] = round(d[k] * 1.0001 + 0.37, 4) end
