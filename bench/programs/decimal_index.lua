local a, d = {}, 0.25
for k = 0, 19 do a[k] = 0 end
for i = 1, 3000000 do a[(i * 7 + 3) % 20] = a[i % 20] + d * 2 - i end
