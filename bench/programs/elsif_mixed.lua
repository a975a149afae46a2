local a, b, c, d = 0, 0, 0, 0
local lim = 2.5
for i = 1, 1000000 do
  local x = (i % 1000) / 100
  local k = i % 17
  if x < 1.25 then a = a + 1
  elseif x < lim and k > 8 then b = b + 1
  elseif k < x then c = c + 1
  else d = d + 1 end
end
print(a, b, c, d)
