local function round(x, n) local m = 10 ^ n return math.floor(x * m + 0.5) / m end
local d, e = 1, 0.123
for i = 1, 1000000 do e = e + 0.0007; d = round(d + e, 3) end
