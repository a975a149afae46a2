local d = 0.5
for i = 1, 10000000 do d = d + i end
