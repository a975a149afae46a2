local a, b, c = 0, 0, 0
for i = 1, 3000000 do
  local m = i % 5
  if m == 0 then a = a + 1
  elseif m == 1 or m == 2 then b = b + i % 7
  else c = c + 3 end
end
print(a, b, c)
