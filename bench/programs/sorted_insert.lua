local a, n, s = {}, 0, 0
for i = 1, 20000 do
  local v = (i * 7919) % 1009
  local j = n
  while j > 0 and a[j - 1] > v do
    a[j] = a[j - 1]
    j = j - 1
  end
  a[j] = v
  n = n + 1
  if n == 200 then
    s = s + a[100] - a[0]
    n = 0
  end
end
print(s)
