local d, e = 0, 1.5
for i = 1, 3000000 do d = (d + e * 2) - (e - 0.25) * 3 + i end
