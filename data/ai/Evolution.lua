-- Parameters of the evolving AI plug-in (ai/Evolution.release.so).
-- The plug-in runs this script when it creates its first AI and then calls
-- SetParameters. Set the network shape first, then the sensor lists (the
-- input count is worked out from them).

function SetParameters()
  -- hidden layers, neurons per hidden layer, B (activation divisor),
  -- R (input range), H (ground-height limit), S (speed band), G (throttle
  -- gain), D (pitch with two outputs), A (activation amplitude),
  -- U (speed unit), four outputs, forward frame. The speed the network asks
  -- for spans -S .. 1 + S times U: with U = 15 m/s the riders may reach
  -- 65 km/h (with 10 m/s they stayed near 25 km/h and needed over three
  -- minutes for a lap of long.tra).
  Neural.SetParameters(1, 8, 1.0, 1.0, 200.0, 0.2, 4.0, 0.0, 1.0, 1500.0, 0, 1)

  -- Ground heights sampled ahead of the bike and to its sides (x, y in the
  -- bike's forward frame: +y is the direction of travel, +x its right).
  Neural.SetGroundSamplesA(0, 300, 0, 600, -200, 400, 200, 400)
  Neural.SetGroundSamplesB()
  -- Track points looked at, as distances along the track.
  Neural.SetGroundSamplesC(300, 800, 1500, 2500)

  -- iterations, iterations per step, first and last learning rate
  Neural.SetGenerateAIFromTrainingSetParameters(200000, 200, 0.05, 0.005)
  -- Rewards: central band, outer band, central reward, outside reward,
  -- crash, time-out. A pass inside the checkpoint's central band reports its
  -- offset ratio (0 at the centre, just under 1 at the band's edge); it earns
  -- the central reward up to the first value, then less linearly, reaching 0
  -- at the second. The second lies beyond 1, so every pass inside the band
  -- still earns more than a pass outside it: the centre pays most.
  Neural.SetRewards(0.3, 1.5, 10, 1, -50, -20)

  -- mode, exploit, explore, period (s), population size, crossover, blend,
  -- mutation rate, mutation strength, train one network, elites,
  -- keep elite statistics, fitness-weighted statistics, spread scale,
  -- fill zero spreads, uniform exploit, uniform explore.
  -- A mutation changes a weight by at most strength times its size. With
  -- rate 0.3 and strength 1.0 a bred child differs enough from its parent
  -- for the riders to learn from random weights within an hour on
  -- long.tra (with 0.1 and 0.5 their laps were only a few percent faster
  -- after two hours).
  Evolution.SetParameters(0, 0.3, 0.4, 30, 20, 0.7, 0.3, 0.3, 1.0, 0, 2, 0, 0, 1.0, 1, 0, 1)
end
