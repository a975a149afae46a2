local d, n = 0, 0
for i = 1, 2000000 do
  d = d + (i % 100) * 0.25
  if d > 1000 then d = d - 1000; n = n + 1 end
end
print(d, n)
