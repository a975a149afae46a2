local function nextn(a) return a + 1 end
local n = 0
for i = 1, 1000000 do n = nextn(n) end
