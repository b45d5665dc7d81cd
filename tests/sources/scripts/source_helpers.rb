# Shared by the source-layer scripts: the stacks the test wrote, a run of the tool to its end, and
# picture comparison within the rounding of the blends.
require_relative '../../host/scripts/tool_helpers'

def stack(name)
  File.binread(ENV.fetch("LIMNEX_STACK_#{name}"))
end

def status = Sketchup.hostsim_status_text.to_s

# Turns the tool on, which runs the stack, and waits for the end of the run; the status text it ended with.
def run_stack(timeout = 30)
  Sketchup.status_text = ''
  LimnexEx.applyEffect
  ended = Hostsim.run_until(timeout) { status == 'Done' || status.start_with?('Error on') }
  check(ended, "the run did not end: #{status.inspect}")
  status
end

# Waits for the value to become the expected one and checks that it stays so over the next ticks, when the
# host could still be given back a scene or style.
def settles_to(expected, what, &value)
  wait_for(what) { value.call == expected }
  ticks(3)
  check_equal(expected, value.call, what)
end

def tool_off
  LimnexEx.applyEffect if Sketchup.active_model.tools.active_tool
  check(!Sketchup.active_model.tools.active_tool, 'the tool is off')
end

def frame = Hostsim.capture_frame[:color]

# The share of pixels within tolerance of the expected ones in every channel.
def close_share(expected, actual, tolerance)
  close = expected.zip(actual).count { |e, a| e.zip(a).all? { |x, y| (x - y).abs <= tolerance } }
  close.to_f / expected.size
end

# base x (1 - opacity) + top x opacity, pixel by pixel: the normal blend.
def mix(base, top, opacity)
  base.zip(top).map { |b, t| b.zip(t).map { |x, y| x * (1.0 - opacity) + y * opacity } }
end
