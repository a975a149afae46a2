local function round(x, n) local m = 10 ^ n return math.floor(x * m + 0.5) / m end
local p, r, t = 0, 1.05, 0.5
for i = 1, 1000000 do p = round(i * r * t, 2) end
