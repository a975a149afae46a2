local n = 0
local function add(a) local t = a % 3; n = n + t end
for i = 1, 1000000 do add(i) end
print(n)
