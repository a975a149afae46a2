local a, b, c = 0, 0, 0
for i = 1, 3000000 do
  if i % 3 == 0 then a = a + 1
  elseif i % 3 == 1 then b = b + 2
  else c = c + i % 11 end
end
print(a, b, c)
