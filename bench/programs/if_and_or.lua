local a, b, c, y = 0, 0, 0, 12.5
for i = 1, 1000000 do
  local k = i % 50
  local x = (i % 40) * 0.5
  if (k > 10 and x < y) or k == 3 then
    if x >= 5 and k < 40 then a = a + 1 else b = b + k end
  elseif x > 15.25 or k < 2 then
    c = c + 1
  end
end
print(a, b, c)
