local function round(x, n) local m = 10 ^ n return math.floor(x * m + 0.5) / m end
local d = 1
for i = 1, 1000000 do d = round(d * 1.0001 + 0.37, 4) end
