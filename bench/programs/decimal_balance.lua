-- amounts in cents (integers): arr(x, 0.01) rounds half away from zero
local n, tot = 0, 0
for m = 1, 20000 do
  local bal = 1000000 + (m % 7) * 12550
  local inst = 45000
  while bal > 0 do
    local intr = (bal * 125 + 5000) // 10000
    local pay = inst
    if bal + intr < inst then pay = bal + intr end
    bal = bal + intr - pay
    tot = tot + intr
    n = n + 1
  end
end
print(n, tot / 100)
