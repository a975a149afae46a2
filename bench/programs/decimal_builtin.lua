local d, e = 0, 2.5
for i = 1, 3000000 do d = d + math.abs(e - i % 13) * 0.5 - math.max(i % 5, 2) end
