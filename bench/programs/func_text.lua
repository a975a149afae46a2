local function code(x) return "C" .. string.sub("0000" .. tostring(x), 4) end
local n, c = 0, ""
for i = 1, 500000 do
  c = code(i % 1000)
  n = n + #c
end
print(n, c)
