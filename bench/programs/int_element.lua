local t = {}
for k = 0, 99 do t[k] = 0 end
for i = 1, 10000000 do local j = i % 100; t[j] = t[j] + 3 end
