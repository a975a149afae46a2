local t = {}
for i = 0, 29999 do t[i + 1] = (i * 7919) % 30011 end
table.sort(t)
