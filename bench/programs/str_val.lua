local n, d = 0, 0
for i = 1, 500000 do
  local s = tostring(i * 3 + 10)
  n = n + tonumber(string.sub(s, -2))
  d = d + tonumber(s .. ".25")
end
print(n, string.format("%.2f", d))
