local names = {}
for i = 0, 199 do names[i] = "NAME" .. tostring((i * 37) % 211) end
local n = 0
for i = 1, 10000 do
  local k = "NAME" .. tostring(i % 250)
  local f = -1
  for j = 0, 199 do
    if names[j] == k then f = j; break end
  end
  if f >= 0 then n = n + f end
end
print(n)
