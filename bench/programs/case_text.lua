local codes = {[0] = "EUR", "USD", "GBP", "CHF", "JPY"}
local a, b, c, d = 0, 0, 0, 0
for i = 1, 1000000 do
  local k = codes[i % 5]
  if k == "EUR" then a = a + 1
  elseif k == "USD" or k == "CHF" then b = b + 2
  elseif k == "GBP" then c = c + 3
  else d = d + 1 end
end
print(a, b, c, d)
