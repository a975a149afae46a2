local function add(a, b) return b + 1 end
local n = 0
for i = 1, 1000000 do n = add(i, n) end
