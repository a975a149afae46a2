local d = 0
for i = 1, 3000000 do d = d + i * 0.01 - i % 7 end
