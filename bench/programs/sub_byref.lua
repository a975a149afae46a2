local function move(a, b) local t = a; a = b % 1000; b = t + 1; return a, b end
local x, y = 0, 1
for i = 1, 1000000 do x, y = move(x, y) end
print(x, y)
