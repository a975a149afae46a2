local floor = math.floor
local x = 1
for i = 1, 1000000 do
  x = floor((x * 1.0001 + 0.5) * 100 + 0.5) / 100
  if x > 10000 then x = x - 9000 end
end
print(x)
