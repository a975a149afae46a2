local a = {}
for k = 0, 9 do a[k] = 0 end
for i = 1, 3000000 do local j = i % 10; a[j] = a[j] + 0.5 end
