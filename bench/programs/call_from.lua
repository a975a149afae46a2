local lib = { add = function(a, b) return b + 1 end }
local n = 0
for i = 1, 1000000 do n = lib.add(i, n) end
