local n = 0
for i = 1, 10000000 do n = (n * 31 + (i % 1000) * 7 + 3) % 1000003 end
